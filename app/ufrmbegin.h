#pragma once
#include <QDialog>

class QTimer;

namespace vestra {

// The borderless splash of the start-up. Once shown it creates the data
// modules (connecting to the database, offering the profile window when that
// fails), then closes itself on the first tick of Timer1.
class TfrmBegin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBegin(QWidget *parent = nullptr);

    // How long the splash stays after connecting: 2 s; tests use 0.
    static void setDisplayTime(int milliseconds);

    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FormShow();
    void Timer1Timer();
    bool m_started = false;
};

} // namespace vestra
