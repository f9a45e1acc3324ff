#!/bin/bash
# Fields survive a save: LibreOffice reads from what pelinor-convert writes
# the table of contents, merge fields, form controls (their states and
# entries) and the other fields it reads from the source (fodt_fields.py
# prints them). Skipped (77) where soffice is not installed.
. "$(dirname "$0")/interop.sh"

save_copy fields "$HERE/data/fields.rtf"
read_all
if print_pair fields fodt_fields.py; then
    for kind in 'table of contents: ' 'merge field: ' 'form control: FORMCHECKBOX Checkbox_Checked=true' \
        'form control: FORMDROPDOWN' 'form control: FORMTEXT' 'field: date'; do
        grep -q "^$kind" "$WORK/fields.orig.txt" || fail "fields: LibreOffice reads no '$kind' from the source"
    done
    same_pair fields "fields"
fi
finish "LibreOffice reads the fields of what we write as of the source"
