// The page's layout: the app bar, a gap, and the workflow content at 80 % of the window's width.
// Each item of the content is there only while the current state calls for it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Item {
    id: view

    property WorkflowViewModel workflow

    // The app bar's menu generates a key pair for seconds; the page says so too.
    readonly property bool generatingKeys: appBar.menu.kind === MenuViewModel.Working

    objectName: "decryptWorkflowPageView"
    // As tall as the window, taller only when the content needs it.
    implicitHeight: Math.max(Window.height, column.implicitHeight)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0

        DormeloAppBar {
            id: appBar
            Layout.fillWidth: true
            showMenu: true
            showKeyWarning: true
        }

        Item {
            Layout.preferredHeight: 20
        }

        ColumnLayout {
            id: content
            objectName: "workflowContent"
            Layout.preferredWidth: view.width * 0.8
            Layout.maximumWidth: view.width * 0.8
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            SelectFileWidget {
                Layout.fillWidth: true
                workflow: view.workflow
            }

            // Whom the next container is for, from the practice software's request.
            RowLayout {
                objectName: "patientRow"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: view.workflow.patient !== ""
                spacing: 8

                Label {
                    objectName: "patientLine"
                    PatientData.shown: true
                    Layout.fillWidth: true
                    text: view.workflow.patient
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurface
                    font.pixelSize: 14
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TextButton {
                    objectName: "dropPatientButton"
                    text: "Patient entfernen"
                    onClicked: view.workflow.dropPatient()
                }
            }

            // Files of the last drop or choice that are no containers.
            Label {
                objectName: "containerNotice"
                PatientData.shown: true
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: view.workflow.notice !== ""
                text: view.workflow.notice
                wrapMode: Text.Wrap
                color: "#FF5252"
                font.pixelSize: 14
                Accessible.name: text
            }

            // With one container the page is as it always was; from two on it lists them.
            Item {
                Layout.preferredHeight: 20
                visible: containerList.visible
            }
            ContainerList {
                id: containerList
                Layout.fillWidth: true
                visible: view.workflow.containerCount > 1
                workflow: view.workflow
            }
            Item {
                Layout.preferredHeight: 20
                visible: containerList.visible
            }

            // Made anew for every password container, so the birth-date entry starts empty.
            PasswordEntryLoader {
                Layout.fillWidth: true
                active: view.workflow.selected.kind === ContainerViewModel.PasswordContainer
                visible: active
                workflow: view.workflow
                sourceComponent: Component { EnterPasswordWidget { workflow: (parent as PasswordEntryLoader).workflow } }
            }

            Item {
                Layout.preferredHeight: 20
                visible: view.workflow.selected.canSave
            }
            SaveFileWidget {
                Layout.fillWidth: true
                visible: view.workflow.selected.canSave
                workflow: view.workflow
            }

            Item {
                Layout.preferredHeight: 20
                visible: view.workflow.selected.message !== ""
            }
            MessageWidget {
                Layout.fillWidth: true
                visible: view.workflow.selected.message !== ""
                error: view.workflow.selected.error
                message: view.workflow.selected.message

                // Beside the success message: the saved spreadsheet and its folder.
                Flow {
                    Layout.fillWidth: true
                    visible: view.workflow.selected.canOpenSaved
                    spacing: 8

                    TextButton {
                        objectName: "openSavedFileButton"
                        text: "Datei öffnen"
                        onClicked: view.workflow.selected.openSavedFile()
                    }
                    TextButton {
                        objectName: "openSavedFolderButton"
                        text: "Ordner öffnen"
                        onClicked: view.workflow.selected.openSavedFolder()
                    }
                }
            }

            Item {
                Layout.preferredHeight: 20
                visible: view.workflow.loading
            }
            BusyIndicator {
                objectName: "busyIndicator"
                Accessible.name: "Bitte warten"
                Layout.alignment: Qt.AlignHCenter
                visible: view.workflow.loading
                running: visible
            }
            Label {
                objectName: "busyLabel"
                Layout.alignment: Qt.AlignHCenter
                visible: view.workflow.loading
                text: "Bitte Datei auswählen"
                color: Theme.colors.onSurface
                font.pixelSize: 14
            }

            Item {
                Layout.preferredHeight: 20
                visible: view.generatingKeys
            }
            BusyIndicator {
                objectName: "keyGenerationIndicator"
                Accessible.name: keyGenerationLabel.text
                Layout.alignment: Qt.AlignHCenter
                visible: view.generatingKeys
                running: visible
            }
            Label {
                id: keyGenerationLabel
                objectName: "keyGenerationLabel"
                Layout.alignment: Qt.AlignHCenter
                visible: view.generatingKeys
                text: "Schlüsselpaar wird erzeugt …"
                color: Theme.colors.onSurface
                font.pixelSize: 14
            }
        }
    }

    ReplaceFileDialog {
        workflow: view.workflow
    }
    PatientQuestionDialog {
        workflow: view.workflow
    }
}
