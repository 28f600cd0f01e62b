// A conversion as data: what is asked for (TConvertRequest), what the file system told about it
// (TConvertFacts) and, computed from the two without touching anything, what will be run
// (TConvertPlan). Gathering the facts and carrying out a plan live in render/convert.h; here is
// only the decision, so that every command line can be checked in a table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "platform/process.h"

namespace pictara {

struct TSettings;

enum class TConverter { Rsvg, ImageMagick, Inkscape };

// A part of the drawing rendered at a scale: the whole drawing scaled to ScaledSize, of which the
// window starting at Origin (in scaled pixels) and of size Window is written. rsvg-convert only.
struct TConvertRegion {
  Size ScaledSize;
  Point Origin;
  Size Window;
  friend bool operator==(const TConvertRegion&, const TConvertRegion&) = default;
};

struct TConvertRequest {
  std::string FileName;
  // The raster is fitted into this box (aspect kept); not positive: the drawing's own size.
  Size Box;
  TConverter Converter = TConverter::Rsvg;
  // rsvg-convert reads a copy of a drawing whose name has no short form.
  bool UseRSVGHelper = true;
  // A drawing smaller than the box keeps its own size.
  bool DontEnlarge = false;
  // Set: only that window of the drawing at that scale (Box and DontEnlarge do not apply).
  std::optional<TConvertRegion> Region;
  TProcessPriority Priority = TProcessPriority::Normal;
};

// The request as the settings shape it: their renderer, helper and priority.
TConvertRequest ConvertRequestFor(const std::string& fileName, Size box, bool dontEnlarge,
                                  const TSettings& settings);

// The renderer the three switches choose (Inkscape over ImageMagick over rsvg-convert).
TConverter ConverterFor(bool useImageMagick, bool useInkscape);

// What the file system said, gathered before anything is decided.
struct TConvertFacts {
  // The drawing as the converter reads it: its name in the system's long form, or the unpacked
  // ZIP entry.
  std::string Input;
  // The temporary file holding the unpacked ZIP entry; empty when the drawing was not packed.
  std::string Unpacked;
  // The converter program chosen from the settings; empty or ProgramExists false: nothing to run.
  std::string Program;
  bool ProgramExists = false;
  // The short form of Input ("\\?\" removed); none for a name without one or a network name.
  std::optional<std::string> ShortInput;
  // A free name for the output, in the short form of its folder when the folder has one.
  std::string Output;
  // A free name for a copy of the drawing (drawn only when Input has no short form).
  std::string CopyName;
  // The drawing's own size at 90 pixels per inch; not positive when unknown.
  Size Natural;
};

// Who deletes a temporary file the plan makes.
enum class TTempOwner {
  Run,    // made for the converter's run only: deleted as soon as the converter has ended
  Input,  // the drawing as the converter read it: deleted with the conversion
};

struct TPlannedTemp {
  std::string Name;
  TTempOwner Owner;
  friend bool operator==(const TPlannedTemp&, const TPlannedTemp&) = default;
};

struct TConvertPlan {
  // False: nothing can be run (no program, or a region asked of a converter that cannot).
  bool Runs = false;
  std::string Program;
  // The command-line tail, handed to the system unchanged.
  std::string Arguments;
  std::string WorkingFolder;
  // Made before the run: a copy of CopyFrom under CopyTo (both empty: none).
  std::string CopyFrom, CopyTo;
  // Temporary files the conversion owns besides its output.
  std::vector<TPlannedTemp> Temporaries;
  // The converter's output file; the caller's once the conversion has succeeded.
  std::string Output;
  Size Natural;
  // The PNG raster the converter is asked to write, as large as it may be: rsvg-convert and
  // Inkscape given a size. Not positive when unknown (ImageMagick writes a BMP; a region is no
  // load's picture).
  Size Raster;
  // The converter writes that raster front to back through one open file (rsvg-convert), so a
  // load may read and decode it while it is being written.
  bool FollowOutput = false;
  TProcessPriority Priority = TProcessPriority::Normal;
  uint32_t TimeoutMs = 0;
  // The wait keeps the viewer's windows alive and Esc gives up (for a viewer's load).
  bool ResponsiveWait = false;
};

// Fits size into box keeping the aspect ratio, enlarging or shrinking; truncates toward zero. A
// size that is not positive comes back unchanged.
Size FitSize(Size size, Size box);

// The render size: the drawing's own size (capped at 5000 px a side), fitted into the box unless
// it is smaller and DontEnlarge is set; not positive when the size is unknown.
Size RenderSizeFor(Size natural, Size box, bool dontEnlarge);

// The plan, from the request, the facts and the settings (additional arguments, time limit,
// responsive wait). Pure: touches no file and no process.
TConvertPlan PlanConversion(const TConvertRequest& request, const TConvertFacts& facts,
                            const TSettings& settings);

}  // namespace pictara
