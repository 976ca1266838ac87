/*
 * Sets the bytes that archive reads return; only the pointer is kept, so they must outlive those
 * reads.
 */
#pragma once

#include <cstddef>
#include <cstdint>

void setFuzzInput(const uint8_t* bytes, size_t size);
