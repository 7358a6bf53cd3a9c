#pragma once

#include <QString>

// Texts that more than one window of the program shows.
namespace texts {

// The product's title: the application title, the main window's caption, the splash picture.
inline const QString productTitle = QStringLiteral("送货单管理系统");

// Questions and failure texts of the data windows.
inline const QString confirmDelete = QStringLiteral("您确定要删除当前记录吗?");
inline const QString confirmCancel = QStringLiteral("您确定要取消修改吗?");
inline const QString askSaveChanges = QStringLiteral("是否保存当前的修改？");
inline const QString saveFailed = QStringLiteral("存盘失败!");
inline const QString deleteFailed = QStringLiteral("删除失败!");
inline const QString errorCodeOpen = QStringLiteral(" (错误码:");
// A query that found no rows.
inline const QString nothingFound = QStringLiteral("无相应数据!");
// A bill's or a product's lines that could not be written (a line feed and the cause follow).
inline const QString linesSaveFailed = QStringLiteral("存盘失败！");
inline const QString duplicateKey = QStringLiteral("该编号（代码）已经存在，不能重复，请改用其他编号后再保存。");

} // namespace texts
