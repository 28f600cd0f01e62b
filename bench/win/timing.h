// What the Windows timing programs share: a clock in milliseconds, quantiles of timings, a program
// run hidden as the reference, and the number of rounds (BENCH_ROUNDS, or the program's own default).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace pictara::testbed {

inline double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / frequency;
}

// The q-quantile of the values, linear between neighbours; 0 for none.
inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t below = static_cast<size_t>(at);
  const size_t above = std::min(below + 1, v.size() - 1);
  return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}
inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

// A program run hidden with CreateProcessW and waited for: its time in milliseconds, or -1 when it
// could not start or did not exit with 0. The reference the timing programs set the plug-in beside.
inline double RunHidden(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  const double start = NowMs();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  const double elapsed = NowMs() - start;
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code == 0 ? elapsed : -1;
}

inline int BenchRounds(int fallback) {
  const char* value = std::getenv("BENCH_ROUNDS");
  const int n = value ? std::atoi(value) : 0;
  return n > 0 ? n : fallback;
}

}  // namespace pictara::testbed
