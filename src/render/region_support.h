// Whether a converter program can render a window of a drawing at a scale (rsvg-convert's
// --left/--top/--page-width/--page-height). Older builds reject those options; a real render that
// fails tells nothing (a broken drawing or a size limit fails too), so each program is asked once
// with a tiny drawing of our own whose answer is known, and the answer is kept for the life of the
// library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "render/convert_plan.h"

namespace pictara {

enum class TRegionSupport { Unknown, Probing, Supported, Unsupported };

// What is known of the program (by its path as the settings name it).
TRegionSupport RegionSupportOf(const std::string& program);
void SetRegionSupport(const std::string& program, TRegionSupport support);
// A probe that ran out of its time tells nothing about the options (a busy machine is slow to
// start programs): the question stays open, unless the program has let the probe run out this many
// times, which is answer enough. Returns what is known now.
inline constexpr int kRegionProbeTimeOuts = 3;
TRegionSupport NoteRegionProbeTimedOut(const std::string& program);
// Forgets every answer (tests).
void ForgetRegionSupport();

// The probe: a 4 x 4 drawing, its middle asked for at twice its size, must come back as a 4 x 4
// picture.
std::string_view RegionProbeDrawing();
TConvertRegion RegionProbeWindow();
// The probe's verdict from the bytes of its output (nullopt: no output at all).
TRegionSupport JudgeRegionProbe(const std::optional<std::string>& outputBytes);

}  // namespace pictara
