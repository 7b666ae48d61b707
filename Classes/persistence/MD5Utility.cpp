/*
 * Forwards each digest step to the stream inside the caller's context; a null context makes the
 * step do nothing.
 */
#include "persistence/MD5Utility.h"

#include <cstring>

void MD5Utility::MD5_Init_Tevro(MD5ContextTevro* context) {
    if (context) context->stream.reset();
}

void MD5Utility::MD5_Update_Tevro(MD5ContextTevro* context, const void* input, size_t length) {
    if (context && input) context->stream.update(input, length);
}

void MD5Utility::MD5_Final_Tevro(unsigned char digest[kDigestSize], MD5ContextTevro* context) {
    if (!context) return;
    // Finished even without a destination, so the context is reset either way.
    const eng::crypto::Md5Bytes bytes = context->stream.finish();
    if (digest) std::memcpy(digest, bytes.data(), bytes.size());
}
