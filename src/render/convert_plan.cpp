#include "render/convert_plan.h"

#include <cmath>
#include <limits>

#include "platform/files.h"
#include "settings/settings.h"

namespace pictara {

namespace {

// Drawings that declare huge sizes are rendered no larger than this (aspect ratio kept).
constexpr int32_t kMaxRenderSide = 5000;

int32_t TruncToInt(double value) {
  if (!(value > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::trunc(value));
}

std::string Quoted(const std::string& arg) {
  return arg.find(' ') == std::string::npos ? arg : "\"" + arg + "\"";
}

std::string Number(int32_t n) { return std::to_string(n); }

}  // namespace

Size FitSize(Size size, Size box) {
  if (size.width <= 0 || size.height <= 0) return size;
  const double r = static_cast<double>(size.width) / size.height;
  Size result;
  if (size.width > size.height) {
    result = {box.width, TruncToInt(box.width / r)};
    if (result.height > box.height) result = {TruncToInt(box.height * r), box.height};
  } else {
    result = {TruncToInt(box.height * r), box.height};
    if (result.width > box.width) result = {box.width, TruncToInt(box.width / r)};
  }
  return result;
}

TConverter ConverterFor(bool useImageMagick, bool useInkscape) {
  if (useInkscape) return TConverter::Inkscape;
  return useImageMagick ? TConverter::ImageMagick : TConverter::Rsvg;
}

TConvertRequest ConvertRequestFor(const std::string& fileName, Size box, bool dontEnlarge,
                                  const TSettings& settings) {
  TConvertRequest request;
  request.FileName = fileName;
  request.Box = box;
  request.Converter = ConverterFor(settings.UseImageMagick, settings.UseInkscape);
  request.UseRSVGHelper = settings.UseRSVGHelper;
  request.DontEnlarge = dontEnlarge;
  request.Priority = settings.HighPriority ? TProcessPriority::High : TProcessPriority::Normal;
  return request;
}

Size RenderSizeFor(Size natural, Size box, bool dontEnlarge) {
  Size size = natural;
  if (size.width > kMaxRenderSide || size.height > kMaxRenderSide)
    size = FitSize(size, {kMaxRenderSide, kMaxRenderSide});
  if (!size.IsPositive()) return {};
  if (box.IsPositive() && (!dontEnlarge || size.width > box.width || size.height > box.height))
    return FitSize(size, box);
  return size;
}

TConvertPlan PlanConversion(const TConvertRequest& request, const TConvertFacts& facts,
                            const TSettings& settings) {
  TConvertPlan plan;
  plan.Natural = facts.Natural;
  plan.Priority = request.Priority;
  // Formed in 32 bits and read as unsigned: a negative setting is a very long, finite wait.
  plan.TimeoutMs = static_cast<uint32_t>(settings.TimeOutSec) * 1000u;
  plan.ResponsiveWait = settings.ResponsiveWait;
  if (!facts.Unpacked.empty()) plan.Temporaries.push_back({facts.Unpacked, TTempOwner::Input});
  const TConverter converter = request.Converter;
  if (facts.Program.empty() || !facts.ProgramExists) return plan;
  if (request.Region && converter != TConverter::Rsvg) return plan;

  plan.Program = facts.Program;
  plan.WorkingFolder = ExtractFilePath(facts.Program);
  plan.Output = facts.Output;

  // Converters built for the 8-bit code page cannot open every long name; the short form can be.
  // Without one, rsvg-convert with its helper reads a copy in the temporary folder; Inkscape
  // gets the name in full rather than nothing at all.
  const bool needsCopy = !facts.ShortInput && converter != TConverter::Inkscape;
  std::string input = facts.Input;
  if (!needsCopy) {
    input = facts.ShortInput ? *facts.ShortInput : facts.Input;
  } else if (converter == TConverter::Rsvg && request.UseRSVGHelper) {
    plan.CopyFrom = facts.Input;
    plan.CopyTo = facts.CopyName;
    plan.Temporaries.push_back({facts.CopyName, TTempOwner::Run});
    input = facts.CopyName;
  }
  const std::string in = Quoted(input);
  const std::string out = Quoted(facts.Output);

  // rsvg-convert and Inkscape are given the render size; a drawing of unknown size, the box.
  Size size = RenderSizeFor(facts.Natural, request.Box, request.DontEnlarge);
  if (!size.IsPositive()) size = request.Box;
  std::string args;
  switch (converter) {
    case TConverter::ImageMagick:
      if (request.Box.IsPositive())
        args = " -resize " + Number(request.Box.width) + "x" + Number(request.Box.height) + " " + in + " " + out;
      else
        args = " " + in + " " + out;
      if (!settings.ImageMagicAdditionalCmd.empty()) args = " " + settings.ImageMagicAdditionalCmd + args;
      break;
    case TConverter::Rsvg:
      if (request.Region) {
        // The whole drawing scaled without -a (which rounds), the window cut out of it; negative
        // offsets need the "=" form.
        const TConvertRegion& r = *request.Region;
        args = " " + in + " -w " + Number(r.ScaledSize.width) + " -h " + Number(r.ScaledSize.height) +
               " --left=" + Number(-r.Origin.x) + " --top=" + Number(-r.Origin.y) +
               " --page-width=" + Number(r.Window.width) + " --page-height=" + Number(r.Window.height) +
               " -o " + out;
      } else {
        if (size.IsPositive()) {
          args = " " + in + " -w " + Number(size.width) + " -h " + Number(size.height) + " -a -o " + out;
          plan.Raster = size;
          plan.FollowOutput = true;
        } else
          args = " " + in + " -o " + out;
      }
      if (!settings.RSVGAdditionalCmd.empty()) args = " " + settings.RSVGAdditionalCmd + args;
      break;
    case TConverter::Inkscape:
      // Its own size only when a box was asked for; the additional arguments are rsvg-convert's.
      if (request.Box.IsPositive()) {
        args = " " + in + " -e=" + out + " -w" + Number(size.width) + " -h" + Number(size.height) + " -z";
        plan.Raster = size;
      } else {
        args = " " + in + " -e=" + out + " -z";
      }
      break;
  }
  plan.Arguments = args;
  plan.Runs = true;
  return plan;
}

}  // namespace pictara
