#include "imagebox/smooth_picture.h"

#include "render/resample.h"

namespace pictara::imagebox {

bool DrawSmoothPicture(const Surface& out, const SmoothPictureInputs& in) {
  if (!in.plan || !in.source || out.width <= 0 || out.height <= 0) return false;
  const SmoothPaintPlan& plan = *in.plan;
  const Rect whole{0, 0, out.width, out.height};
  DisplayPicture cropped;
  if (!plan.wholePicture) {
    cropped.hasAlpha = in.source->hasAlpha;
    if (!CropBitmap(in.source->bitmap, plan.block, cropped.bitmap)) return false;
  }
  const DisplayPicture& block = plan.wholePicture ? *in.source : cropped;
  Bitmap scaled;
  if (plan.method == SmoothMethod::ResampleOverBackground) {
    // The picture resampled with its alpha, laid over the background, which starts at the
    // picture's top-left corner.
    Bitmap src = block.bitmap;
    const bool hasAlpha = src.pixelFormat == PixelFormat::pf32bit;
    const Rect background = Rect::FromBounds(-plan.part.left, -plan.part.top, in.displayed.width, in.displayed.height);
    if (in.tile) DrawTiled(out, background, in.tile->bitmap, in.tile->hasAlpha, whole);
    else FillRect(out, background, in.backColor, whole);
    if (ResampleBitmap(src, scaled, out.width, out.height, hasAlpha)) StretchDraw(out, whole, scaled, hasAlpha, whole);
    return true;
  }
  // Without a tile: flattened onto the back colour first, so that the resampler mixes colours
  // that are really seen.
  Bitmap flat;
  if (!FlattenOnto(block, in.backColor, flat)) return false;
  FillRect(out, whole, in.backColor, whole);
  if (ResampleBitmap(flat, scaled, out.width, out.height, false)) StretchDraw(out, whole, scaled, false, whole);
  return true;
}

}  // namespace pictara::imagebox
