#pragma once

// The part of nettle's Blowfish interface that key_cipher.cpp uses, over
// libgcrypt: Debian ships libgcrypt, not nettle, for MinGW-w64. Same
// contract: standard key schedule of any key length, big-endian halves,
// blocks of 8 bytes, and a weak key still gives a complete schedule.

#include <gcrypt.h>

#include <cstddef>
#include <cstdint>

inline constexpr size_t BLOWFISH_BLOCK_SIZE = 8;

struct blowfish_ctx {
  blowfish_ctx() = default;
  blowfish_ctx(const blowfish_ctx&) = delete;
  blowfish_ctx& operator=(const blowfish_ctx&) = delete;
  ~blowfish_ctx() { gcry_cipher_close(handle); }

  gcry_cipher_hd_t handle = nullptr;
};

// Returns 1, or 0 for a weak key (whose schedule is still usable).
inline int blowfish_set_key(blowfish_ctx* context, size_t length, const uint8_t* key) {
  // The library initialises itself on its first version check.
  static const bool initialised = gcry_check_version(nullptr) != nullptr;
  (void)initialised;
  gcry_cipher_close(context->handle);
  context->handle = nullptr;
  if (gcry_cipher_open(&context->handle, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) != 0) {
    return 0;
  }
  gcry_cipher_ctl(context->handle, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
  gcry_error_t error = gcry_cipher_setkey(context->handle, key, length);
  return error == 0 ? 1 : 0;
}

// `length` is a multiple of 8; `dst` may equal `src`.
inline void blowfish_encrypt(const blowfish_ctx* context, size_t length, uint8_t* dst,
                             const uint8_t* src) {
  if (dst == src) {
    gcry_cipher_encrypt(context->handle, dst, length, nullptr, 0);
  } else {
    gcry_cipher_encrypt(context->handle, dst, length, src, length);
  }
}
