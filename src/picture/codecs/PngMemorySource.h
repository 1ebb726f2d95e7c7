#pragma once
// libpng reading from a buffer in memory, with errors that jump back to the caller's setjmp
// (png_jmpbuf) instead of printing: shared by the PNG decoder and the thumbnail reader.

#include <png.h>

#include <cstddef>
#include <cstring>

struct PngMemorySource {
    const png_byte *data;
    size_t size;
    size_t pos;
};

// The read function for png_set_read_fn with a PngMemorySource as its io pointer.
inline void ReadPngMemory(png_structp png, png_bytep out, size_t length) {
    auto *source = static_cast<PngMemorySource *>(png_get_io_ptr(png));
    if (length > source->size - source->pos)
        png_error(png, "read past end of data");
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

// Handlers for png_create_read_struct / png_create_write_struct: warnings are dropped, errors
// jump back; the caller reports failures in its own words.
inline void IgnorePngWarning(png_structp, png_const_charp) {}
inline void JumpOnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
