#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

// A workbook as openpyxl reads it back (Debian's python3 with python3-openpyxl).
struct WorkbookReadBack {
    int sheets = 0;
    QJsonArray rows;

    static WorkbookReadBack of(const QString &file)
    {
        QProcess python;
        python.start(QStringLiteral(DVK_PYTHON), {QStringLiteral(DVK_READ_WORKBOOK), file});
        WorkbookReadBack read;
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            ADD_FAILURE() << "openpyxl could not read " << file.toStdString() << ": "
                          << python.readAllStandardError().toStdString();
            return read;
        }
        const QJsonObject doc = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        read.sheets = doc.value("sheets").toInt();
        read.rows = doc.value("rows").toArray();
        return read;
    }

    int rowCount() const { return int(rows.size()); }
    // The cell of a 1-based row and a column letter; null when empty.
    QJsonObject cell(int row, char column) const
    {
        const QJsonArray r = rows.at(row - 1).toArray();
        return r.at(column - 'A').toObject();
    }
    bool isEmpty(int row, char column) const { return cell(row, column).isEmpty(); }
    QString text(int row, char column) const { return cell(row, column).value("s").toString(); }
    // Exactly the double written for an amount, so cents compare exactly.
    bool isNumber(int row, char column) const { return cell(row, column).contains("n"); }
    double number(int row, char column) const { return cell(row, column).value("n").toDouble(); }
};
