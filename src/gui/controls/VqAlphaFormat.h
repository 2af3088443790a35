// How an image's alpha is stored; shared by the widgets and the image control.
#pragma once

#include <cstdint>

enum VqAlphaFormat : std::int32_t { vafIgnored = 0, vafDefined = 1, vafPremultiplied = 2 };
