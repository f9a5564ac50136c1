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
  PokeBox(const QString& name, KeyFilter filter, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  KeyFilter filter_;
};

}  // namespace kantelo
