import QtQuick

ButtonBase {
    borderColor: theme.colors.outline
}
