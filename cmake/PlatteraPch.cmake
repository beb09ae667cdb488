# Precompiled headers: only the headers that most files really include. Whole-module headers
# (<QtWidgets>, <QtNetwork>) made each Debug header about 390 MB, loaded by every compiled file.
set(PLATTERA_PCH_HEADERS
  <QObject>
  <QString>
  <QStringList>
  <QList>
  <QHash>
  <QVariant>
  <QDebug>
  <QPointer>
  <QDateTime>
  <QUrl>
  <QTimer>
  <QDir>
  <QFile>
  <QColor>
  <QWidget>
  <QPainter>
  <QLabel>
  <QBoxLayout>
  <QPushButton>
  <nlohmann/json.hpp>
  <qcoro/qcorotask.h>
  <functional>
  <memory>
  <optional>
  <string>
  <vector>)

function(plattera_use_pch target)
  target_precompile_headers(${target} PRIVATE ${PLATTERA_PCH_HEADERS} ${ARGN})
endfunction()
