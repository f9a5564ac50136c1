#pragma once
// The script box Text1 as the script runner sees it. A multi-line edit control keeps CR LF line
// ends, so its text and selections carry over position for position; Esc held down cancels a run.

#include <windows.h>

#include "tools/port_script.h"

namespace kantelo::win32 {

class Win32ScriptBox final : public ScriptBox {
 public:
  explicit Win32ScriptBox(HWND edit) : edit_(edit) {}

  std::string text() const override;
  void select(int start, int length) override;
  bool cancelRequested() override;

 private:
  HWND edit_;
};

}  // namespace kantelo::win32
