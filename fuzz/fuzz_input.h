#pragma once

// Reads decisions off the fuzzer's bytes; once they run out, every answer is zero.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcheck {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : byte() % n; }
    std::string bytes(std::size_t n) {
        std::string out;
        while (n-- > 0 && !empty()) out += static_cast<char>(byte());
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace fuzzcheck
