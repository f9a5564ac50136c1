#pragma once
// A poke box: a text box whose typed characters go through a key filter first. The filter gets
// the character code and returns the code the box should see (0 swallows the key). Keys that
// type no character (arrows, Delete, Home, Ctrl+A and the other shortcuts) pass unfiltered.

#include <QLineEdit>
#include <functional>

namespace kantelo {

class PokeBox : public QLineEdit {
  Q_OBJECT

 public:
  using KeyFilter = std::function<int(int code)>;
  explicit PokeBox(QWidget* parent);
  // Until a filter is set, every key passes.
  void setKeyFilter(KeyFilter filter) { filter_ = std::move(filter); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  KeyFilter filter_;
};

}  // namespace kantelo
