#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class ResultLineController;
class StyledText;

// What the settings rows log to analytics: an event name and its parameters.
using SettingsLogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;

// A row's subtitle: a status line in the small style and the row's result line under it.
class RowStatus : public QWidget {
    Q_OBJECT

public:
    explicit RowStatus(QWidget *parent = nullptr);
    ~RowStatus() override;

    StyledText *text() const { return m_text; }
    ResultLineController *result() const { return m_result; }

private:
    StyledText *m_text;
    ResultLineController *m_result;
};

} // namespace kestrevan
