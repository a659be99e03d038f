#!/usr/bin/env bash
# The sanitizer stage selects tests by label: each row names a test that must carry the label, so a
# test with several labels that lost one (and with it its place in the stage) fails here.
#   stage_labels_test.sh CTEST BUILD_DIR
set -euo pipefail
ctest=$1
build=$2
rows=(
  "core NoKeyring.KeyPairIsRefusedAndNothingSecretLandsInThePreferencesFile"
  "core ReadOnlyPreferencesFolder.SettingsWriteFailsAndThePreviousFileStaysIntact"
  "core SecretsInOutput.NoSecretAppearsInOutputOrPreferences"
  "faults SecretsInOutput.NoSecretAppearsInOutputOrPreferences"
  "holder MenuCubitTest."
  "view LightAndDark/WorkflowViewTest."
)
failed=0
for row in "${rows[@]}"; do
  read -r label test <<<"$row"
  listed=$("$ctest" --test-dir "$build" -N -L "^$label\$" 2>/dev/null)
  if ! grep -qF ": $test" <<<"$listed"; then
    echo "no test $test* with the label $label" >&2
    failed=1
  fi
done
exit $failed
