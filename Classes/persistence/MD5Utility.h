#pragma once

#include <cstddef>

#include "engine/crypto/Crypto.h"

// The running state of one MD5 digest.
struct MD5ContextTevro {
    eng::crypto::Md5Stream stream;
};

// MD5 in three steps, for callers that feed their bytes in pieces.
class MD5Utility {
public:
    static constexpr int kDigestSize = 16;

    static void MD5_Init_Tevro(MD5ContextTevro* context);
    static void MD5_Update_Tevro(MD5ContextTevro* context, const void* input, size_t length);
    // Writes the 16-byte digest and wipes the context (it starts over as if just initialised).
    static void MD5_Final_Tevro(unsigned char digest[kDigestSize], MD5ContextTevro* context);
};
