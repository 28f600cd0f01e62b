// The smooth picture of a paint plan (paint_plan.h) made by the resampler alone, for a window side
// that has no area-averaging stretch of its own (the Qt image box). The Win32 control keeps the
// system's halftone stretch for shrinking; here every method goes through the resampler.
#pragma once

#include "imagebox/paint_plan.h"
#include "imagebox/surface.h"
#include "imagebox/zoom_image.h"

namespace pictara::imagebox {

struct SmoothPictureInputs {
  const SmoothPaintPlan* plan = nullptr;
  const DisplayPicture* source = nullptr;  // the picture in drawable form (MakeDisplayPicture)
  Size displayed;                          // the whole picture's displayed size
  const DisplayPicture* tile = nullptr;    // the background tile when it is drawn, else null
  TColor backColor = 0x00FFFFFF;           // ResampleBackColor
};

// Draws the smooth picture into `out`, a surface of the plan's part size. False when the work
// bitmaps cannot be made (the caller keeps its quick paint).
bool DrawSmoothPicture(const Surface& out, const SmoothPictureInputs& in);

}  // namespace pictara::imagebox
