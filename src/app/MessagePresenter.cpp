#include "app/MessagePresenter.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class MessageBoxPresenter : public MessagePresenter {
public:
    void showError(const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
        // Names and drivers' texts may hold what looks like markup.
        box.setTextFormat(Qt::PlainText);
        // Modal for the whole program, not just the owner window.
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    bool confirm(const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                        QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.setDefaultButton(QMessageBox::Ok);
        // Esc and closing the box answer Cancel.
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    }
};

MessagePresenter* g_installed = nullptr;

} // namespace

MessagePresenter& MessagePresenter::current()
{
    static MessageBoxPresenter boxes;
    return g_installed ? *g_installed : boxes;
}

void MessagePresenter::install(MessagePresenter* presenter)
{
    g_installed = presenter;
}
