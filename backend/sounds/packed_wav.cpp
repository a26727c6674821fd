/*
 * Packs the samples of a WAV file into independent blocks of bits and gives the file's bytes back
 * from any offset. Packing checks the header, keeps it unchanged, and for each block tries the
 * prediction orders and writes the smallest form. Reading maps a byte offset to a block, unpacks
 * that block and keeps it for the next bytes. The writing and the reading side walk a block in the
 * same order with the same field widths, so a change to one needs the same change in the other.
 */
#include "backend/sounds/packed_wav.h"

#include <algorithm>
#include <cstring>

namespace glyph::sfx {

namespace {

// Three bits hold 0 to 7, enough for the four orders and kStored.
constexpr int kModeBits = 3;
constexpr unsigned kStored = 4;   // the mode of a block kept as it is; 0 to 3 are prediction orders
// Five bits hold up to 31, which covers kLargestRice.
constexpr int kRiceBits = 5;
constexpr unsigned kLargestRice = 20;   // a residual of order 3 needs at most 20 bits, zigzagged

// Reads a little-endian number of at most 4 bytes, starting from its last byte: 0x10 0x27 gives
// 0x2710, or 10000. The caller makes sure the bytes exist.
std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

bool tagged(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

// What the samples before foretell of sample i (order 0: nothing).
std::int32_t predicted(const std::int16_t* s, std::size_t i, unsigned order) {
    // Needs i to be at least the order. After 10, 20, 30, order 1 foretells 30, while orders 2 and
    // 3 carry the slope on to 40.
    switch (order) {
    case 1: return s[i - 1];
    case 2: return 2 * s[i - 1] - s[i - 2];
    case 3: return 3 * s[i - 1] - 3 * s[i - 2] + s[i - 3];
    default: return 0;
    }
}

// Folds the sign into the lowest bit so that small values of either sign get small codes: 0, -1,
// 1, -2 become 0, 1, 2, 3.
std::uint32_t zigzag(std::int32_t v) { return v >= 0 ? 2 * static_cast<std::uint32_t>(v) : 2 * static_cast<std::uint32_t>(-v) - 1; }
std::int32_t unzigzag(std::uint32_t u) { return (u & 1) ? -static_cast<std::int32_t>((u + 1) / 2) : static_cast<std::int32_t>(u / 2); }

std::uint64_t riceBits(std::span<const std::uint32_t> codes, unsigned k) {
    // A code costs its k low bits, a closing 1 and u >> k zeros. For u = 9 and k = 2 that is 2 + 1
    // + 2 = 5 bits.
    std::uint64_t bits = codes.size() * (k + 1);
    for (std::uint32_t u : codes) bits += u >> k;
    return bits;
}

// The Rice parameter that codes these in the fewest bits, tried around the one their mean suggests.
unsigned bestRice(std::span<const std::uint32_t> codes, std::uint64_t& bits) {
    std::uint64_t sum = 0;
    for (std::uint32_t u : codes) sum += u;
    const std::uint64_t mean = sum / std::max<std::size_t>(codes.size(), 1);
    // Ends at the largest power of two not above the mean: a mean of 10 gives 3, as 8 fits and 16
    // does not. Means of 0 and 1 give 0.
    unsigned guess = 0;
    while (guess < kLargestRice && (std::uint64_t{1} << (guess + 1)) <= mean) ++guess;
    unsigned best = guess;
    bits = riceBits(codes, guess);
    for (unsigned k : {guess - 1, guess + 1}) {
        if (k > kLargestRice) continue;   // guess - 1 below 0 wraps past it too
        // A neighbour must be strictly smaller to win, so a tie keeps the guess.
        if (const std::uint64_t b = riceBits(codes, k); b < bits) {
            bits = b;
            best = k;
        }
    }
    return best;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Highest bit first, as BitReader::get puts them together again. With 0 bits it writes
    // nothing, which a Rice parameter of 0 relies on.
    void put(std::uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) bit((value >> i) & 1);
    }
    void unary(std::uint32_t zeros) {
        for (std::uint32_t i = 0; i < zeros; ++i) bit(0);
        bit(1);
    }
    // Fills the last byte with zeros, so the next block starts on a whole byte and a byte offset
    // is enough to find it.
    void flush() {
        while (used_ != 0) bit(0);
    }

private:
    void bit(std::uint32_t b) {
        acc_ = static_cast<std::uint8_t>((acc_ << 1) | b);
        if (++used_ == 8) {
            out_.push_back(acc_);
            acc_ = 0;
            used_ = 0;
        }
    }
    std::vector<std::uint8_t>& out_;
    std::uint8_t acc_ = 0;
    int used_ = 0;
};

class BitReader {
public:
    BitReader(const std::uint8_t* at, const std::uint8_t* end) : at_(at), end_(end) {}
    std::uint32_t get(unsigned bits) {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < bits; ++i) v = (v << 1) | bit();
        return v;
    }
    // Also consumes the 1 that closes the run. The end test is needed because bit() gives zeros
    // past the end, and the loop would never stop.
    std::uint32_t unary() {
        std::uint32_t zeros = 0;
        while (at_ != end_ && bit() == 0) ++zeros;
        return zeros;
    }

private:
    std::uint32_t bit() {
        if (at_ == end_) return 0;   // past the end (never, for what pack wrote)
        const std::uint32_t b = (*at_ >> (7 - used_)) & 1;
        if (++used_ == 8) {
            ++at_;
            used_ = 0;
        }
        return b;
    }
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    int used_ = 0;
};

// One block's residuals at a prediction order, zigzagged, and the bits they pack into.
struct Residuals {
    std::vector<std::uint32_t> codes;   // of samples order .. n-1
    std::vector<unsigned> rice;         // per part
    std::uint64_t bits = 0;
};

// The parts of a block cover its samples in runs of kPartSamples; the first `order` samples
// are given as they are and belong to no part.
template <class F>
void forEachPart(std::size_t n, unsigned order, F&& f) {
    // Passes positions among the codes, which start at sample `order`, not sample positions. For
    // 600 samples at order 2 the calls are (0, 254), (254, 256) and (510, 88). A block no longer
    // than its order gets no call.
    for (std::size_t from = 0; from < n; from += PackedWav::kPartSamples) {
        const std::size_t begin = std::max<std::size_t>(from, order);
        const std::size_t end = std::min(n, from + PackedWav::kPartSamples);
        if (begin < end) f(begin - order, end - begin);
    }
}

Residuals residuals(const std::int16_t* s, std::size_t n, unsigned order) {
    Residuals r;
    for (std::size_t i = order; i < n; ++i) r.codes.push_back(zigzag(s[i] - predicted(s, i, order)));
    // Counts just what packBlock will write: the mode, the samples given as they are, then a
    // parameter and the codes for each part.
    r.bits = kModeBits + 16u * std::min<std::size_t>(order, n);
    forEachPart(n, order, [&](std::size_t first, std::size_t count) {
        std::uint64_t bits = 0;
        r.rice.push_back(bestRice(std::span(r.codes).subspan(first, count), bits));
        r.bits += kRiceBits + bits;
    });
    return r;
}

void packBlock(const std::int16_t* s, std::size_t n, std::vector<std::uint8_t>& out) {
    BitWriter w(out);
    std::optional<Residuals> best;
    unsigned bestOrder = kStored;
    for (unsigned order = 0; order < kStored; ++order) {
        Residuals r = residuals(s, n, order);
        // A prediction must beat the stored form, 65539 bits for a full block of 4096 samples. On
        // a tie the lower order stays.
        if (r.bits < kModeBits + 16 * n && (!best || r.bits < best->bits)) {
            best = std::move(r);
            bestOrder = order;
        }
    }
    w.put(bestOrder, kModeBits);
    if (!best) {
        for (std::size_t i = 0; i < n; ++i) w.put(static_cast<std::uint16_t>(s[i]), 16);
        w.flush();
        return;
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(bestOrder, n); ++i) w.put(static_cast<std::uint16_t>(s[i]), 16);
    std::size_t part = 0;
    // The same walk that filled `rice`, so the parameters come up in matching order.
    forEachPart(n, bestOrder, [&](std::size_t first, std::size_t count) {
        const unsigned k = best->rice[part++];
        w.put(k, kRiceBits);
        for (std::size_t i = first; i < first + count; ++i) {
            const std::uint32_t u = best->codes[i];
            // The quotient goes out as zeros and a 1, the rest as k plain bits: 9 with k = 2
            // becomes 001 and then 01.
            w.unary(u >> k);
            w.put(u & ((1u << k) - 1), k);
        }
    });
    w.flush();
}

} // namespace

std::optional<PackedWav> PackedWav::pack(std::span<const std::uint8_t> wav) {
    // The length test must stay first, since the reads after it have no bounds checks of their
    // own. The sample rate is not tested; it comes back with the kept header.
    if (wav.size() < kHeaderBytes || !tagged(wav, 0, "RIFF") || le(wav, 4, 4) != wav.size() - 8 ||
        !tagged(wav, 8, "WAVE") || !tagged(wav, 12, "fmt ") || le(wav, 16, 4) != 16 || le(wav, 20, 2) != 1 ||
        le(wav, 22, 2) != 1 || le(wav, 32, 2) != 2 || le(wav, 34, 2) != 16 || !tagged(wav, 36, "data") ||
        le(wav, 40, 4) != wav.size() - kHeaderBytes || wav.size() % 2 != 0)
        return std::nullopt;
    PackedWav p;
    std::copy_n(wav.begin(), kHeaderBytes, p.header_);
    p.samples_ = (wav.size() - kHeaderBytes) / 2;
    std::vector<std::int16_t> block;
    // The last block may be shorter: 10000 samples make blocks of 4096, 4096 and 1808. A file
    // without samples has no blocks.
    for (std::size_t first = 0; first < p.samples_; first += kBlockSamples) {
        const std::size_t n = std::min(kBlockSamples, p.samples_ - first);
        block.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            block[i] = static_cast<std::int16_t>(le(wav, kHeaderBytes + 2 * (first + i), 2));
        p.blockStart_.push_back(static_cast<std::uint32_t>(p.bits_.size()));
        packBlock(block.data(), n, p.bits_);
    }
    p.bits_.shrink_to_fit();
    return p;
}

void PackedWav::unpackBlock(std::size_t block, std::vector<std::int16_t>& out) const {
    // `block` must exist, or the subtraction wraps; Reader::read asks only for samples inside the
    // file.
    const std::size_t n = std::min(kBlockSamples, samples_ - block * kBlockSamples);
    out.resize(n);
    const std::uint8_t* start = bits_.data() + blockStart_[block];
    const std::uint8_t* end = block + 1 < blockStart_.size() ? bits_.data() + blockStart_[block + 1] : bits_.data() + bits_.size();
    BitReader r(start, end);
    const unsigned mode = r.get(kModeBits);
    const std::size_t given = mode == kStored ? n : std::min<std::size_t>(mode, n);
    for (std::size_t i = 0; i < given; ++i) out[i] = static_cast<std::int16_t>(r.get(16));
    if (mode == kStored) return;
    forEachPart(n, mode, [&](std::size_t first, std::size_t count) {
        const unsigned k = r.get(kRiceBits);
        // Adding the order turns a code position back into a sample position. Samples must be
        // restored in rising order, as each prediction reads those just written to `out`.
        for (std::size_t i = first + mode; i < first + mode + count; ++i) {
            // Read in a statement of its own, because C++ does not fix which side of the | below
            // is evaluated first and the quotient comes first in the bits.
            const std::uint32_t q = r.unary();
            const std::uint32_t u = (q << k) | r.get(k);
            out[i] = static_cast<std::int16_t>(predicted(out.data(), i, mode) + unzigzag(u));
        }
    });
}

std::size_t PackedWav::Reader::read(std::size_t offset, std::span<std::uint8_t> out) {
    const PackedWav& w = *wav_;
    std::size_t done = 0;
    // Stops at the end of the file, so a read that starts there or beyond returns 0.
    while (done < out.size() && offset + done < w.size()) {
        const std::size_t at = offset + done;
        if (at < kHeaderBytes) {
            out[done++] = w.header_[at];
            continue;
        }
        const std::size_t sample = (at - kHeaderBytes) / 2;
        // block_ starts at SIZE_MAX, which no sample maps to, so the first read unpacks. Reading
        // straight on unpacks each block once; jumping between blocks unpacks again at each
        // change.
        if (sample / kBlockSamples != block_) {
            block_ = sample / kBlockSamples;
            w.unpackBlock(block_, samples_);
        }
        const auto value = static_cast<std::uint16_t>(samples_[sample % kBlockSamples]);
        // Low byte first, as in the file. A read may start inside a sample: offset 47 is data byte
        // 3, the high byte of sample 1.
        out[done++] = static_cast<std::uint8_t>((at - kHeaderBytes) % 2 == 0 ? value & 0xff : value >> 8);
    }
    return done;
}

} // namespace glyph::sfx
