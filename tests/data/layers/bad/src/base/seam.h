#pragma once
#include <QtWidgets/QWidget>
#include <QString>
#include <QImage>
