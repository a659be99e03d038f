import QtQuick

ButtonBase {
    leftPadding: 12
    rightPadding: 12
}
