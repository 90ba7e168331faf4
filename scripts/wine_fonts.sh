# The font names of a Wine prefix, as the Windows program finds them on a Windows PC (sourced by
# cmake/wine-emulator.sh and scripts/wine_session.sh). Windows has "Microsoft YaHei UI" for the
# skins' texts and "Segoe UI Emoji" / "Segoe UI Symbol" for the characters it lacks; here each
# name is a replacement for a Debian font that the run script installs. The emoji name maps to
# Symbola, not to Noto Color Emoji: Wine's GDI draws the colour bitmaps (CBDT) of that font as
# noise, while Symbola's outlines it draws. The symbol name maps to FreeSerif: Symbola's musical
# symbols have no advance (drawn over the character before them), FreeSerif's advance.
#   wf_map_fonts WINE64     (WINEPREFIX set; every call bounded)
wf_map_fonts() {
    local wine="$1" key='HKCU\Software\Wine\Fonts\Replacements' pair
    for pair in 'Microsoft YaHei UI=WenQuanYi Micro Hei' 'Segoe UI Emoji=Symbola' 'Segoe UI Symbol=FreeSerif'; do
        timeout 60 "$wine" reg add "$key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1 || return 1
    done
}
