#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::fleet {

// A setting a row sets: its name as the schema spells it and the cell's value in the
// phone's 8-bit Latin-1.
struct RowValue {
  std::string name;
  std::string value;
};

// One phone of the inventory.
struct InventoryRow {
  int line = 0;                  // the row's line in the file, from 1 (the header row is line 1)
  std::string mac;               // as history::NormalizeMac writes it
  std::string group;             // UTF-8; empty: the base template alone
  std::vector<RowValue> values;  // the non-empty setting cells, in column order
  std::string phoneBook;         // a phone book CSV file, as written in the cell (UTF-8)
  std::string ringList;          // a ring list file, as written in the cell (UTF-8)
};

struct Inventory {
  std::string path;  // as given; file names in cells are relative to its folder
  std::vector<InventoryRow> rows;
  // The rows refused for an error, as far as they were read (the MAC may be empty, a
  // bad cell is missing): to tell whose errors are whose, never to render.
  std::vector<InventoryRow> refused;
  // The columns of the security list (PhoneLockPW, ...) that hold a value in some row, in
  // column order: the file then holds secrets.
  std::vector<std::string> securityColumns;

  // The row of `mac` (as NormalizeMac writes it); nullptr when the inventory has none.
  const InventoryRow* Find(std::string_view mac) const;
};

// An inventory read, with every problem found: a message per problem, in file order,
// as "PATH:LINE: TEXT" (or "PATH: TEXT" for the file as a whole). A caller must not use
// the rows while `errors` is not empty.
struct InventoryRead {
  Inventory inventory;
  std::vector<std::string> errors;
  // For each of `errors`, in the same order: the line of the row it is about, or 0 for an
  // error of the file as a whole (its encoding, its header row), which is every phone's.
  std::vector<int> errorLines;

  // Whether the errors leave the phone `mac` (as NormalizeMac writes it) without one sure
  // row: an error of the file as a whole, or of a row with that MAC.
  bool ErrorsConcern(std::string_view mac) const;
};

// The largest inventory read (1 MiB).
inline constexpr std::size_t kMaxInventorySize = std::size_t{1} << 20;

// Reads an inventory as spreadsheet programs write CSV: a header row, then one row per
// phone; UTF-8 with or without a byte order mark, or, when it is no UTF-8, 8-bit
// Windows-1252 (as spreadsheets on Windows save it); cells separated by commas, or by
// semicolons when the header row's first separator is one; cells quoted or not (a quoted
// cell may hold separators and doubled quotes); lines ending in CR LF or LF; empty lines
// and rows of empty cells skipped. Columns, named in the header row ignoring case and
// surrounding blanks: MAC (required), Group, PhoneBook, RingList and settings of the
// schema (phone book records and their count excepted); an empty header cell names no
// column, and its cells must be empty. A non-empty setting cell sets that phone's value
// (in Latin-1, as the phone holds it) and is checked as the export check checks its
// line; empty cells set nothing. Group, PhoneBook and RingList stay UTF-8, as file names
// and the secrets' sections are. Refused: unknown or repeated columns, a row with a MAC
// that is missing, malformed or in an earlier row, cells the header row has no column
// for, values the check refuses, that Latin-1 cannot hold or that hold a control
// character, a cell holding a line break, a quote not closed, more than
// kMaxInventorySize bytes.
InventoryRead ReadInventory(std::string_view bytes, const std::string& path);

}  // namespace mivo::fleet
