#pragma once

#include <string_view>

#include "app/mivo_form_view.h"

namespace mivo::app {

// A child window that shows only its caption: the frame of a window whose contents come
// with a later part of the program (the Current Phone Settings fields).
class CEmptyView : public CMivoFormView {
  Q_OBJECT

 public:
  CEmptyView(CMivoApp& app, CMivoObjectID id, int commandId, std::string_view caption,
             QWidget* parent = nullptr)
      : CMivoFormView(app, std::move(id), commandId, parent),
        m_caption(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()))) {}

  QString Caption() const override { return m_caption; }
  QSize sizeHint() const override { return {420, 300}; }

 private:
  QString m_caption;
};

}  // namespace mivo::app
