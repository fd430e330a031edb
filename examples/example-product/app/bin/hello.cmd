@echo off
rem The "program" of the Pavo example product.
echo Hello from Pavo Example.
pause
