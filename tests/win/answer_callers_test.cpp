// The long loops over a large picture's rows, which run on the host's window thread after the
// converter has exited, answer the messages the host's other threads send meanwhile (those threads
// would otherwise stall for the whole step), inside a load only.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/picture.h"
#include "imagebox/zoom_image.h"
#include "platform/answer_callers.h"
#include "platform/image_codec.h"
#include "render/raster.h"

namespace pictara {
namespace {

constexpr UINT kAsk = WM_APP + 1;

// Set while the step under test runs; the window notes whether the question came then.
bool gStepRunning = false;
bool gAnsweredDuringStep = false;

LRESULT CALLBACK AnsweringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAsk) {
    gAnsweredDuringStep = gStepRunning;
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A picture as large as a render for a big screen, not of one colour (the compressed data is not
// trivially short).
PngImage LargePicture(PngColorType type) {
  PngImage image;
  EXPECT_TRUE(image.Allocate(3000, 2000, type, 8));
  const int channels = type == PngColorType::Rgba ? 4 : 3;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x)
      for (int c = 0; c < channels; ++c) row[x * channels + c] = static_cast<uint8_t>((x * (c + 1) + y * 3) ^ (x >> 4));
  }
  return image;
}

TEST(AnswersDuringLongSteps, MessagesSentMeanwhileAreAnsweredBeforeTheStepEnds) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = AnsweringProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PictaraAnswerProbe";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  const PngImage rgba = LargePicture(PngColorType::Rgba);
  const PngImage rgb = LargePicture(PngColorType::Rgb);
  const std::optional<std::string> file = EncodePng(rgba);
  ASSERT_TRUE(file);
  struct Case {
    const char* step;
    std::function<bool()> run;
  };
  const Case kCases[] = {
      {"decoding the converter's PNG", [&] { return DecodePng(*file).has_value(); }},
      {"premultiplying a picture with alpha", [&] { return !PngToBitmap(rgba).Empty(); }},
      {"making an opaque picture drawable", [&] { return imagebox::MakeDisplayPicture(Picture{rgb}, false).has_value(); }},
  };
  // Inside a load the steps answer; elsewhere (a timer's work, a paint) they go on unanswered, as
  // what the host does with an answer could pull their state away.
  for (const bool allowed : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << c.step << (allowed ? ", answers allowed" : ", answers held"));
      gAnsweredDuringStep = false;
      std::thread other([&] { SendMessageW(window, kAsk, 0, 0); });
      // The question waits in this thread's queue before the step begins.
      MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
      bool done = false;
      {
        TAnswerScope scope(allowed);
        gStepRunning = true;
        done = c.run();
        gStepRunning = false;
      }
      // Not answered inside the step: the other thread still waits for it.
      MSG m;
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      other.join();
      EXPECT_TRUE(done);
      EXPECT_EQ(gAnsweredDuringStep, allowed);
    }
  }
  DestroyWindow(window);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

}  // namespace
}  // namespace pictara
