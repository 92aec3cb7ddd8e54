#pragma once

#include <QWidget>

namespace kestrevan {

class CustomButton;

// "Full match replay": the lesson page links to a replay the application cannot show yet.
class ComingSoonDialog final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Full match replay");
    static inline const QString kBody =
        QStringLiteral("Coming soon. You'll be able to rewatch\nthe whole match right here.");
    static inline const QString kGotIt = QStringLiteral("Got it");

    explicit ComingSoonDialog(QWidget *parent = nullptr);

    CustomButton *gotItButton() const { return m_gotIt; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CustomButton *m_gotIt;
};

} // namespace kestrevan
