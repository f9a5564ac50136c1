#pragma once
// The script box Text1 as the script runner sees it. The edit control ends its lines with a bare
// line feed; scripts count seven characters a line (CR LF included), so the text is handed over
// with CR LF and selections are mapped back.

#include <QPlainTextEdit>
#include <functional>

#include "tools/port_script.h"

namespace kantelo {

class QtScriptBox final : public ScriptBox {
 public:
  QtScriptBox(QPlainTextEdit& edit, std::function<bool()> cancel) : edit_(edit), cancel_(std::move(cancel)) {}

  std::string text() const override;
  void select(int start, int length) override;
  bool cancelRequested() override { return cancel_(); }

 private:
  // A position in the CR LF text as a position in the edit control.
  int editPosition(int crlfPosition) const;

  QPlainTextEdit& edit_;
  std::function<bool()> cancel_;
};

}  // namespace kantelo
