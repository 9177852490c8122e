#pragma once

#include <cstddef>
#include <cstdint>

namespace mivo::link::fuzz {

// Entry functions of the fuzz targets, also run by the ordinary tests over a set of
// nasty inputs. Each returns 0; a fault shows as a crash or a sanitizer report, a
// broken invariant as an abort with the invariant on stderr.

// The input cut into lines, each read by every reply function for every command word.
// Each line lies in a heap block of exactly its size, so a read past it is a sanitizer
// report. Invariant: every text, word and firmware part read is a piece of the line of
// at most 255 characters (an indication's text of the line without CR, LF and quotes).
int FuzzReplies(const std::uint8_t* data, std::size_t size);

// The input as the phone's bytes into an on-line command channel, in chunks each led by a
// length byte; a length byte of 0 is a keep-alive tick instead.
int FuzzChannel(const std::uint8_t* data, std::size_t size);

// The input as datagrams from the phone into the TFTP server, each led by a length byte;
// a length byte of 0 is a retransmission tick instead. Invariant: no packet sent is
// longer than 516 bytes, and each DATA block sent is the next one or the last one again
// (block 1 first in a transfer).
int FuzzTftpServer(const std::uint8_t* data, std::size_t size);

}  // namespace mivo::link::fuzz
