#pragma once
// A Qt file dialog's filter: the types' captions, separated by ";;".

#include <QString>
#include <vector>

#include "control/file_types.h"

namespace kantelo {

inline QString fileFilter(const std::vector<FileType>& types) {
  QString filter;
  for (const FileType& type : types) {
    if (!filter.isEmpty()) filter += ";;";
    filter += QString::fromStdString(type.caption);
  }
  return filter;
}

}  // namespace kantelo
