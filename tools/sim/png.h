// A minimal PNG writer for 8-bit grey pictures (stored, uncompressed deflate
// blocks), so that the tool needs no image library.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// The PNG file of width x height grey bytes, given row after row.
std::vector<std::uint8_t> GreyPng(int width, int height, const std::vector<std::uint8_t>& grey);

}  // namespace sim
