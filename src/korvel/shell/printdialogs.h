#pragma once

#include <functional>

class QPrinter;
class QWidget;

// The print dialog and the print preview of the main window; tests put scripted ones in place.
class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // Lets the operator choose the printer and its settings; true when they chose to print.
    virtual bool choosePrinter(QPrinter& printer) = 0;
    // Shows the pages that paint draws until the operator closes the preview; printing from it
    // goes to printer.
    virtual void preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) = 0;
};

// The toolkit's print dialog and print preview.
class QtPrintDialogs : public PrintDialogs {
public:
    explicit QtPrintDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    bool choosePrinter(QPrinter& printer) override;
    void preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) override;

private:
    QWidget* m_parent;
};
