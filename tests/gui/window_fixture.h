#pragma once
// Builds the real main window headless on a chosen adapter library, with
// prompts answered from a script and a clean preferences store per test.
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QPlainTextEdit>
#include <QSettings>

#include <deque>
#include <memory>

#include <gtest/gtest.h>

#include "app/form1.h"
#include "app/prompts.h"
#include "backends/sim/sim_ftdi.h"
#include "core/clock.h"
#include "core/link/ftdi_api.h"

namespace zaz {

// An adapter library with no adapters attached.
class NoAdaptersApi : public FtdiApi {
public:
    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        count = 0;
        return FtOk;
    }
    FtStatus getDeviceInfoDetail(std::uint32_t, FtDeviceDetail&) override {
        return FtDeviceNotFound;
    }
    FtStatus open(std::uint32_t, FtHandle&) override { return FtDeviceNotFound; }
    FtStatus close(FtHandle) override { return FtInvalidHandle; }
    FtStatus setBaudRate(FtHandle, std::uint32_t) override { return FtInvalidHandle; }
    FtStatus setDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) override {
        return FtInvalidHandle;
    }
    FtStatus setFlowControl(FtHandle, std::uint16_t, std::uint8_t, std::uint8_t) override {
        return FtInvalidHandle;
    }
    FtStatus setTimeouts(FtHandle, std::uint32_t, std::uint32_t) override {
        return FtInvalidHandle;
    }
    FtStatus purge(FtHandle, std::uint32_t) override { return FtInvalidHandle; }
    FtStatus write(FtHandle, const std::uint8_t*, std::uint32_t, std::uint32_t&) override {
        return FtInvalidHandle;
    }
    FtStatus read(FtHandle, std::uint8_t*, std::uint32_t, std::uint32_t&) override {
        return FtInvalidHandle;
    }
    FtStatus getStatus(FtHandle, std::uint32_t&, std::uint32_t&, std::uint32_t&) override {
        return FtInvalidHandle;
    }
    FtStatus getBitMode(FtHandle, std::uint8_t&) override { return FtInvalidHandle; }
    FtStatus setBitMode(FtHandle, std::uint8_t, std::uint8_t) override { return FtInvalidHandle; }
    FtStatus readEE(FtHandle, std::uint32_t, std::uint16_t&) override { return FtInvalidHandle; }
};

// Answers questions from a queue (No when it runs dry) and records them.
class ScriptedPrompts : public Prompts {
public:
    std::deque<Answer> answers;
    std::deque<QString> fileNames;
    QStringList questions;
    QStringList errors;
    int beeps = 0;

    Answer askYesNo(QWidget*, const QString&, const QString& text) override {
        questions << text;
        if (answers.empty()) return Answer::No;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void showError(QWidget*, const QString&, const QString& text) override { errors << text; }
    QString openFileName(QWidget*, const FileDialogSpec&) override { return nextFile(); }
    QString saveFileName(QWidget*, const FileDialogSpec&) override { return nextFile(); }
    void beep() override { ++beeps; }

private:
    QString nextFile() {
        if (fileNames.empty()) return {};
        QString f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
};

// w(), device() and lines() of a fixture that holds the main window and the
// simulated bench it runs on; the fixture names both when it is built.
class WindowAccess {
public:
    WindowAccess(std::unique_ptr<TForm1>& window, SimFtdi& bench)
        : window_(window), bench_(bench) {}

    TForm1& w() const { return *window_; }
    SimDevice& device() const { return *bench_.device(); }
    // The log console's lines; none while it is empty.
    QStringList lines() const {
        const QString text = window_->Memo1->toPlainText();
        return text.isEmpty() ? QStringList{} : text.split('\n');
    }

private:
    std::unique_ptr<TForm1>& window_;
    SimFtdi& bench_;
};

// Clears the stored preferences before each test.
inline void ClearPreferences() {
    QSettings settings("vandrel-electronic", "RO5");
    settings.clear();
    settings.sync();
}

template <class T>
T* Find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no control named " << name;
    return w;
}

// Four blocks of 64 bytes in 16 data records, then the end record; with
// `badThird` the third record's check byte is wrong.
inline QByteArray HexFile(bool badThird = false) {
    QByteArray text;
    for (int record = 0; record < 16; ++record) {
        const int address = record * 16;
        int sum = 16 + (address >> 8) + (address & 0xFF);
        QByteArray line =
            QByteArray(":10") + QByteArray::number(address, 16).rightJustified(4, '0') + "00";
        for (int i = 0; i < 16; ++i) {
            const int value = (address + i) * 7 & 0xFF;
            sum += value;
            line += QByteArray::number(value, 16).rightJustified(2, '0');
        }
        int check = (0x100 - (sum & 0xFF)) & 0xFF;
        if (badThird && record == 2) check = (check + 1) & 0xFF;
        line += QByteArray::number(check, 16).rightJustified(2, '0');
        text += line.toUpper() + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

// Counts the close requests that reach the window, and keeps them from it.
class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        ++closes;
        return true;
    }
};

}  // namespace zaz
