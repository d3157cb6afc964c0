/*
 * Lets a test alter the manifest.json of an archive: the entry is read and parsed, handed to a
 * callback as an object, and put back in the same place when the archive is closed.
 */
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

// The manifest of an archive rewritten through `edit`, the entries left as they are.
inline void rewriteManifest(const QString &archive, const std::function<void(QJsonObject &)> &edit)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), 0, &error);
    ASSERT_TRUE(za);
    const zip_int64_t index = zip_name_locate(za, "manifest.json", 0);
    ASSERT_GE(index, 0);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, zip_uint64_t(index), 0, &st), 0);
    QByteArray json(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t *f = zip_fopen_index(za, zip_uint64_t(index), 0);
    ASSERT_EQ(zip_fread(f, json.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    QJsonObject root = QJsonDocument::fromJson(json).object();
    edit(root);
    const QByteArray edited = QJsonDocument(root).toJson();   // libzip reads it at zip_close
    // The final 0 leaves the bytes in the ownership of `edited`, so that variable has to outlive
    // zip_close.
    zip_source_t *source = zip_source_buffer(za, edited.constData(), zip_uint64_t(edited.size()), 0);
    ASSERT_EQ(zip_file_replace(za, zip_uint64_t(index), source, 0), 0);
    ASSERT_EQ(zip_close(za), 0);
}

