@echo off
setlocal
start "" /wait "C:\Users\Ann\AppData\Local\Temp\vorna_pellio_updates\PellioSetup.exe"
timeout /t 2 /nobreak >nul
start "" "C:\Program Files\Pellio\Pellio.exe"
endlocal