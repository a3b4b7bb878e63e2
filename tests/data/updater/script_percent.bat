@echo off
setlocal
start "" /wait "C:\Users\100%%\AppData\Local\Temp\vorna_pellio_updates\PellioSetup.exe"
timeout /t 2 /nobreak >nul
start "" "%PELLIO_UPDATE_APP%"
endlocal