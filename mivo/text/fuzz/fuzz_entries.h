#pragma once

#include <cstddef>
#include <cstdint>

// Entry functions of the toolkit's fuzz targets, also run by the ordinary tests over a
// corpus of nasty inputs. A broken invariant aborts; a fault shows as a crash or a
// sanitizer report.
namespace mivo::text::fuzz {

// Parses a JSON document: never reads out of bounds; a document that parses keeps its
// strings well-formed UTF-8, and every string and member name written by JsonWriter reads
// back as the same text.
void ParseJsonEntry(const uint8_t* data, size_t size);

// Reads the input as CSV records (the first byte picks the separator): line numbers
// follow the line ends before each record; a record of one line splits into the same
// cells line by line; the cells of every good record, written as CsvCellText writes
// them and read again, give the same cells (a ' in front of those a spreadsheet could
// take for a formula).
void ReadCsvEntry(const uint8_t* data, size_t size);

}  // namespace mivo::text::fuzz
