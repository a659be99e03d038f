#!/usr/bin/env bash
# The sanitizer stage selects tests by label: each row names a test that must carry the label, so a
# test with several labels that lost one (and with it its place in the stage) fails here, and so
# does a test that has no place in the stage.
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
  "core SingleInstanceTest."
  "core LocalBackendTest."
  "core NoctaToolTest."
  "view Startup."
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
# Every other test is in the stage too, but for those a sanitizer build has nothing to check in
# (named in the README): the release files, qmllint, the compile and source checks, this one.
outside='^(packaging_.*|qmllint_modules|state_kinds_refuse_.*|no_co_await_in_conditions|sanitizer_stage_labels)$'
names() {
  "$ctest" --test-dir "$build" -N "$@" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' | sort
}
left_out=$(comm -23 <(names) <(names -L '^(core|holder|view)$') | grep -vE "$outside" || true)
if [ -n "$left_out" ]; then
  echo "tests outside the sanitizer stage:" >&2
  echo "$left_out" >&2
  failed=1
fi
exit $failed
