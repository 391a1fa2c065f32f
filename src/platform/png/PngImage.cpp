// The PNG reader: the chunk walk, the reader's messages and the PNG object.
// The stages after the walk are in PngDecode.cpp.
#include "PngImage.h"

#include "PngCrc.h"
#include "PngStages.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

// The eight bytes every PNG file must start with; ReadPng compares them before it reads any chunk.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

constexpr std::uint32_t ChunkType(const char (&s)[5])
{
    // Packs the four type letters big-endian, the same order ReadBE32 reads a chunk's type field,
    // so the constants below compare directly with the type that was read.
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint8_t(s[3]);
}

constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kPLTE = ChunkType("PLTE");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");
constexpr std::uint32_t kTRNS = ChunkType("tRNS");
constexpr std::uint32_t kGAMA = ChunkType("gAMA");

// Walks the chunks and decodes the picture at IEND.
Picture24 ReadPng(const std::uint8_t* data, std::size_t size, bool verifyChecksums, PngRowCode rowCode,
                  PngCrcCode crcCode)
{
    // The size test comes first, so memcmp never reads past a buffer shorter than the signature.
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        PngFail(PngError::InvalidSignature);

    PngHeader header;
    bool haveHeader = false;
    PngPalette palette;
    bool havePalette = false;
    std::uint32_t gamma = 0;
    bool gammaSeen = false;
    std::vector<PngSpan> idat;
    // Records whether the first run of IDAT chunks has started or ended. PLTE and gAMA count only
    // before it, and IDAT chunks after it are dropped.
    enum { BeforeIdat, InIdat, AfterIdat } idatState = BeforeIdat;

    std::size_t pos = sizeof kSignature;
    for (;;) {
        // pos <= size holds throughout; compare remaining lengths, never pos + len.
        const std::size_t left = size - pos;
        // Four bytes are needed just to read the length field.
        if (left < 4)
            PngFail(PngError::UnexpectedEnd);
        const std::uint32_t len = ReadBE32(data + pos);
        // A chunk is its length, its type, len body bytes and its CRC: len + 12 bytes. Subtracting
        // from left cannot overflow, unlike pos + len. For example, with left = 20, len = 8 fits
        // and len = 9 fails.
        if (left < 12 || len > left - 12)
            PngFail(PngError::UnexpectedEnd);
        const std::uint8_t* typeBytes = data + pos + 4;
        const std::uint8_t* body = data + pos + 8;
        const std::uint32_t type = ReadBE32(typeBytes);
        // haveHeader is set only by an IHDR chunk, so this test applies to the first chunk alone.
        if (!haveHeader && type != kIHDR)
            PngFail(PngError::IhdrNotFirst);
        // The CRC covers the type and the body, len + 4 bytes from typeBytes, and the stored value
        // follows the body. crcCode only selects which implementation computes it.
        if (verifyChecksums && PngCrc32(crcCode, 0, typeBytes, std::size_t(len) + 4) != ReadBE32(body + len))
            PngFail(PngError::CrcMismatch);
        // Advancing here keeps pos <= size, because len + 12 <= left was checked. body still
        // points into the caller's buffer.
        pos += std::size_t(len) + 12;
        // Any other chunk type ends the first IDAT run for good.
        if (idatState == InIdat && type != kIDAT)
            idatState = AfterIdat;

        if (type == kIHDR) {
            if (haveHeader)
                PngFail(PngError::NotSupported);
            // Fewer than 13 bytes is refused; extra bytes beyond 13 are accepted and ignored.
            if (len < 13)
                PngFail(PngError::IhdrTooShort);
            header = ParsePngHeader(body);
            haveHeader = true;
            // Refused before anything is read further or allocated.
            if (!WithinPictureLimit(header.width, header.height))
                PngOutOfMemory();
        } else if (type == kPLTE) {
            // The length is checked on every PLTE, even one that is ignored. It must hold 1 to 256
            // three-byte entries: 768 passes, while 0, 770 and 771 fail.
            if (len == 0 || len % 3 != 0 || len / 3 > 256)
                PngFail(PngError::InvalidPalette);
            // Only the first PLTE seen before the image data is kept.
            if (idatState == BeforeIdat && !havePalette) {
                std::memcpy(palette.rgb, body, len);
                palette.entries = len / 3;
                havePalette = true;
            }
        } else if (type == kTRNS) {
            // The tRNS chunk is only length-checked; its contents are never used.
            if (len > 256)
                PngFail(PngError::InvalidPalette);
        } else if (type == kGAMA) {
            // Only the first 4-byte gAMA before the image data is kept; other lengths are silently
            // skipped.
            if (idatState == BeforeIdat && !gammaSeen && len == 4) {
                gammaSeen = true;
                gamma = ReadBE32(body);
            }
        } else if (type == kIDAT) {
            // Only the first run of IDAT chunks is the picture; a stray IDAT
            // after other chunks is ignored.
            if (idatState != AfterIdat) {
                idatState = InIdat;
                // Empty IDAT chunks still start the run but add no span. The spans point into
                // data, which outlives the decode call.
                if (len > 0)
                    idat.push_back({body, len});
            }
        } else if (type == kIEND) {
            // A run made only of empty IDAT chunks passes this test with idat empty.
            if (idatState == BeforeIdat)
                PngFail(PngError::NoImageData);
            // A gAMA value of 0 is passed on as no gamma at all.
            return DecodePngPicture(header, idat, havePalette ? &palette : nullptr, gamma ? &gamma : nullptr,
                                    verifyChecksums, rowCode);
        } else if (!(typeBytes[0] & 0x20)) {
            // Bit 5 of the first type byte, a lowercase letter, marks an ancillary chunk, which is
            // skipped. An unknown chunk with an uppercase first letter stops the read.
            PngFail(PngError::UnknownCritical);
        }
    }
}

} // namespace

[[noreturn]] void PngFail(PngError error, std::string_view detail)
{
    // The exception's text comes from PngErrorText.
    throw EPNGError(error, detail);
}

[[noreturn]] void PngOutOfMemory()
{
    throw EOutOfMemory(std::string(SOutOfMemory));
}

// Each text whole on its line, so that one a person saw is found by searching
// for it; the formatter would split them.
// clang-format off
std::string PngErrorText(PngError error, std::string_view detail)
{
    // NotSupported, and any value with no case, falls through to the generic text after the
    // switch.
    switch (error) {
    case PngError::InvalidSignature:
        return "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid header. This file may be corruped, try obtaining it again.";
    case PngError::UnexpectedEnd:
        return "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
    case PngError::IhdrNotFirst:
        return "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)";
    case PngError::CrcMismatch:
        return "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
    case PngError::IhdrTooShort:
        return "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might be corrupted";
    case PngError::TooLarge:
        return "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the maximum size, which is 65535 pixels length.";
    case PngError::UnknownCompression:
        return "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be decoded.";
    case PngError::UnknownInterlace:
        return "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
    case PngError::UnknownCritical:
        return "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
    case PngError::InvalidPalette:
        return "The \"Portable Network Graphics\" image contains an invalid palette.";
    case PngError::MissingImageParts:
        return "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
    case PngError::BadCompressedData:
        // This is the only message that uses detail.
        return "Could not decompress the image because it contains invalid compressed data.\r\n Description: " + std::string(detail);
    case PngError::NoImageData:
        return "This \"Portable Network Graphics\" image contains no data.";
    case PngError::NotSupported:
        break;
    }
    return "This \"Portable Network Graphics\" image is not supported or it might be invalid.";
}
// clang-format on

std::string ZlibErrorDescription(int zlibCode)
{
    // zlib's generic text for the code, not z_stream.msg: the message names the
    // kind of fault and its number, as in "data error (-3)".
    return std::string(zError(zlibCode)) + " (" + std::to_string(zlibCode) + ")";
}

void TPNGObject::LoadFromFile(const std::string& path)
{
    // Clearing the picture before the file is read means a failed read also leaves the object
    // empty.
    picture_ = {};
    std::vector<std::uint8_t> data = ReadWholeFile(path);
    LoadFromMemory(data.data(), data.size());
}

void TPNGObject::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    picture_ = {};
    try {
        // picture_ changes only when ReadPng returns; if it throws, the object stays empty from
        // the line above.
        picture_ = ReadPng(data, size, verifyChecksums_, rowCode_, crcCode_);
    } catch (const std::bad_alloc&) {
        // An allocation failure anywhere in the decode becomes the reader's EOutOfMemory.
        // EPNGError passes through unchanged.
        PngOutOfMemory();
    }
}
