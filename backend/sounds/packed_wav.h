#pragma once
// A 16-bit mono PCM WAV file (what encode_wav writes) kept losslessly packed, read back byte for
// byte in any order. A music loop plays for as long as its race or menu lasts and waits, made,
// while the other one plays: as plain samples each is 1.1 to 1.7 MB, packed a quarter to a half
// of that (the game's loops are tones and chords, which a sample's two or three neighbours
// foretell closely).
//
// The samples are packed in blocks of kBlockSamples, each on its own, so a read anywhere unpacks
// one block: a block gives its first samples as they are and the rest as what is left over from a
// fixed prediction out of the samples before (of order 0 to 3, whichever packs it smallest),
// stored as Rice codes with a parameter per kPartSamples; a block that would not shrink (noise)
// is stored as it is.
//
//   std::optional<PackedWav> packed = PackedWav::pack(wav);   // nothing for another kind of file
//   PackedWav::Reader reader(*packed);
//   reader.read(offset, out);   // the same bytes as wav[offset ...]
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glyph::sfx {

class PackedWav {
public:
    static constexpr std::size_t kHeaderBytes = 44;
    static constexpr std::size_t kBlockSamples = 4096;
    static constexpr std::size_t kPartSamples = 256;

    // The file packed, or nothing when it is not a plain 44-byte-header 16-bit mono PCM WAV whose
    // data runs to its end.
    static std::optional<PackedWav> pack(std::span<const std::uint8_t> wav);

    std::size_t size() const { return kHeaderBytes + 2 * samples_; }   // bytes of the file
    std::size_t packedBytes() const { return bits_.size() + blockStart_.size() * sizeof(std::uint32_t); }

    // Reads the file back, keeping the last block it unpacked.
    class Reader {
    public:
        explicit Reader(const PackedWav& wav) : wav_(&wav) {}
        // Copies the file's bytes from `offset` into `out`, as many as it has up to its end;
        // returns how many.
        std::size_t read(std::size_t offset, std::span<std::uint8_t> out);

    private:
        const PackedWav* wav_;
        std::size_t block_ = SIZE_MAX;
        std::vector<std::int16_t> samples_;
    };

private:
    PackedWav() = default;
    void unpackBlock(std::size_t block, std::vector<std::int16_t>& out) const;

    std::uint8_t header_[kHeaderBytes] = {};
    std::size_t samples_ = 0;
    std::vector<std::uint32_t> blockStart_;   // byte offset of each block in bits_
    std::vector<std::uint8_t> bits_;
};

} // namespace glyph::sfx
