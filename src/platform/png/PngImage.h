// TPNGObject: the PNG reader that the background picture goes through.
//
// It decodes a whole PNG file into one block of 24-bit rows laid out like a
// Windows DIB: rows bottom-up, each pixel blue, green, red, each row padded
// with zero bytes to a multiple of 4 bytes. Every colour type and bit depth is
// converted to that layout; alpha and tRNS are ignored, and a gAMA chunk before
// the picture data runs the 8-bit samples through a gamma table.
//
// Platform-neutral (zlib only) so that it is tested with sanitizers and fuzzed
// on the host. Every failure raises EPNGError with the reader's own text, or
// EOutOfMemory when the picture cannot fit in memory.
#pragma once

#include "Picture24.h"
#include "PngCrc.h"
#include "PngRows.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class PngError {
    InvalidSignature,   // the first 8 bytes are not the PNG signature
    UnexpectedEnd,      // the file ends before the IEND chunk
    IhdrNotFirst,       // the first chunk is not IHDR
    CrcMismatch,        // a chunk's CRC does not match its contents
    IhdrTooShort,       // IHDR holds fewer than 13 bytes
    TooLarge,           // width or height above 65535
    UnknownCompression, // compression method other than 0
    UnknownInterlace,   // interlace method other than 0 and 1
    UnknownCritical,    // a critical chunk this reader does not know
    InvalidPalette,     // bad PLTE or tRNS length, or a palette picture without PLTE
    MissingImageParts,  // the compressed picture stops short of the picture's size
    BadCompressedData,  // zlib refused the data; the detail is zlib's description
    NoImageData,        // no IDAT chunk before IEND
    NotSupported,       // anything else in the header or the rows that makes no picture
};

// The exact text the program shows for an error. detail is used only by
// BadCompressedData (see ZlibErrorDescription).
std::string PngErrorText(PngError error, std::string_view detail = {});

// zlib's description of a return code as the reader quotes it: "data error (-3)".
std::string ZlibErrorDescription(int zlibCode);

class EPNGError : public Exception {
public:
    explicit EPNGError(PngError error, std::string_view detail = {})
        : Exception(PngErrorText(error, detail)), error_(error)
    {
    }
    PngError Error() const noexcept { return error_; }

private:
    PngError error_;
};

class TPNGObject {
public:
    // Loads the whole file (EFOpenError / EReadError from ReadWholeFile), then decodes it.
    void LoadFromFile(const std::string& path);
    // Decodes a PNG held in memory. On any failure the object is left empty and
    // the error is raised.
    void LoadFromMemory(const std::uint8_t* data, std::size_t size);

    int Width() const { return picture_.Width; }
    int Height() const { return picture_.Height; }

    // The decoded picture: PixelBytes() bytes, Height() rows of BytesPerLine()
    // bytes, bottom-up. Null and 0 when nothing is loaded.
    const std::uint8_t* Pixels() const { return picture_.Bits.empty() ? nullptr : picture_.Bits.data(); }
    std::size_t PixelBytes() const { return picture_.Bits.size(); }
    std::size_t BytesPerLine() const { return picture_.BytesPerLine(); }

    // On by default: chunk CRCs and zlib's Adler-32 are verified. The fuzz
    // target turns this off so that mutated inputs reach the decoder.
    void SetVerifyChecksums(bool on) { verifyChecksums_ = on; }

    // The row and checksum code the decoder runs: the best that the processor
    // has unless the fuzz target chooses another. A code the processor lacks
    // gives way to the best it has.
    void SetCodes(PngRowCode rows, PngCrcCode crc)
    {
        rowCode_ = rows < PngBestRowCode() ? rows : PngBestRowCode();
        crcCode_ = crc == PngCrcCode::Pclmul ? PngBestCrcCode() : PngCrcCode::Zlib;
    }

private:
    Picture24 picture_;
    bool verifyChecksums_ = true;
    PngRowCode rowCode_ = PngBestRowCode();
    PngCrcCode crcCode_ = PngBestCrcCode();
};
