// A minimal PNG writer for 8-bit grey pictures (stored, uncompressed deflate
// blocks), so that the tool needs no image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Writes width x height grey bytes, row after row. Returns false on an I/O error.
bool WriteGreyPng(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& grey);

}  // namespace sim
