import QtQuick

ButtonBase {
    containerColor: theme.colors.primary
    labelColor: theme.colors.onPrimary
}
