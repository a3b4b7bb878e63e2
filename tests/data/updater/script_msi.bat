@echo off
setlocal
start "" /wait msiexec /i "C:\Users\Ann\AppData\Local\Temp\vorna_pellio_updates\Pellio_Setup_1.0.5.MSI"
timeout /t 2 /nobreak >nul
start "" "C:\Program Files\Pellio\Pellio.exe"
endlocal