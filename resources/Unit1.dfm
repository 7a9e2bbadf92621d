object Form1: TForm1
  AccessibleName = 'Tikarol'
  Left = 65
  Top = 143
  BorderStyle = bsNone
  ClientHeight = 662
  ClientWidth = 1020
  Color = clBlack
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  OldCreateOrder = False
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object Label5: TLabel
    Left = 8
    Top = 16
    Width = 442
    Height = 37
    Caption = 'До Нового Года осталось...'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clAqua
    Font.Height = -32
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold, fsItalic]
    ParentFont = False
  end
  object Panel1: TPanel
    Left = -8
    Top = 264
    Width = 1009
    Height = 297
    BevelInner = bvLowered
    Color = clBlack
    TabOrder = 0
    object Days: TRzLEDDisplay
      Left = 16
      Top = 24
      Width = 209
      Height = 217
      BorderOuter = fsNone
      Caption = '00'
      DisplayCells = 2
      SegOnColor = clAqua
    end
    object RzLEDDisplay1: TRzLEDDisplay
      Left = 224
      Top = 24
      Width = 49
      Height = 217
      BorderOuter = fsNone
      Caption = ':'
      DisplayCells = 1
      SegOnColor = clAqua
    end
    object Hours: TRzLEDDisplay
      Left = 272
      Top = 24
      Width = 209
      Height = 217
      BorderOuter = fsNone
      Caption = '00'
      DisplayCells = 2
      SegOnColor = clAqua
    end
    object RzLEDDisplay2: TRzLEDDisplay
      Left = 480
      Top = 24
      Width = 49
      Height = 217
      BorderOuter = fsNone
      Caption = ':'
      DisplayCells = 1
      SegOnColor = clAqua
    end
    object Minutes: TRzLEDDisplay
      Left = 528
      Top = 24
      Width = 209
      Height = 217
      BorderOuter = fsNone
      Caption = '00'
      DisplayCells = 2
      SegOnColor = clAqua
    end
    object RzLEDDisplay3: TRzLEDDisplay
      Left = 736
      Top = 24
      Width = 49
      Height = 217
      BorderOuter = fsNone
      Caption = ':'
      DisplayCells = 1
      SegOnColor = clAqua
    end
    object Seconds: TRzLEDDisplay
      Left = 784
      Top = 24
      Width = 209
      Height = 217
      BorderOuter = fsNone
      Caption = '00'
      DisplayCells = 2
      SegOnColor = clAqua
    end
    object Label1: TLabel
      Left = 24
      Top = 256
      Width = 51
      Height = 24
      Caption = 'Дни'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold, fsItalic]
      ParentFont = False
    end
    object Label2: TLabel
      Left = 272
      Top = 256
      Width = 60
      Height = 24
      Caption = 'Часы'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold, fsItalic]
      ParentFont = False
    end
    object Label3: TLabel
      Left = 528
      Top = 256
      Width = 88
      Height = 24
      Caption = 'Минуты'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold, fsItalic]
      ParentFont = False
    end
    object Label4: TLabel
      Left = 792
      Top = 256
      Width = 97
      Height = 24
      Caption = 'Секунды'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold, fsItalic]
      ParentFont = False
    end
  end
  object ButPan: TPanel
    Left = 808
    Top = 8
    Width = 177
    Height = 65
    BevelOuter = bvNone
    Color = clBlack
    TabOrder = 1
    OnMouseMove = ButPanMouseMove
    object x2: TImage
      AccessibleName = 'Закрыть'
      Left = 128
      Top = 8
      Width = 33
      Height = 33
      Cursor = crHandPoint
      Picture = 'x2.xpm'
      OnClick = x2Click
    end
    object x1: TImage
      Left = 128
      Top = 8
      Width = 33
      Height = 33
      Cursor = crHandPoint
      Picture = 'x1.xpm'
      OnMouseMove = x1MouseMove
    end
    object m2: TImage
      AccessibleName = 'Свернуть'
      Left = 72
      Top = 8
      Width = 33
      Height = 33
      Cursor = crHandPoint
      Picture = 'm2.xpm'
      OnClick = m2Click
    end
    object m1: TImage
      Left = 72
      Top = 8
      Width = 33
      Height = 33
      Cursor = crHandPoint
      Picture = 'm1.xpm'
      OnMouseMove = m1MouseMove
    end
    object q2: TImage
      AccessibleName = 'О программе'
      Left = 16
      Top = 8
      Width = 33
      Height = 33
      Cursor = crHandPoint
      Picture = 'q2.xpm'
      OnClick = q2Click
    end
    object q1: TImage
      Left = 16
      Top = 8
      Width = 33
      Height = 33
      Cursor = crHandPoint
      Picture = 'q1.xpm'
      OnMouseMove = q1MouseMove
    end
  end
  object Panel2: TPanel
    AccessibleName = 'О программе'
    Left = 240
    Top = 112
    Width = 593
    Height = 353
    BevelInner = bvLowered
    BevelWidth = 1
    Color = clBlack
    TabOrder = 2
    Visible = False
    object RzBackground1: TRzBackground
      Left = 2
      Top = 2
      Width = 589
      Height = 36
      Active = True
      Align = alTop
      GradientColorStart = clBlack
      GradientColorStop = clGray
      ImageStyle = isCenter
      ShowGradient = True
      ShowImage = False
      ShowTexture = False
    end
    object Image1: TImage
      Left = 4
      Top = 4
      Width = 33
      Height = 33
      Picture = 'FirTree.xpm'
    end
    object Label6: TLabel
      Left = 48
      Top = 8
      Width = 94
      Height = 24
      Caption = 'Tikarol -'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold, fsItalic]
      ParentFont = False
      Transparent = True
    end
    object Label7: TLabel
      Left = 160
      Top = 8
      Width = 375
      Height = 24
      Caption = 'простейшая программа-напоминалка.'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
      Transparent = True
    end
    object Memo1: TMemo
      Left = 48
      Top = 64
      Width = 497
      Height = 265
      Alignment = taCenter
      Color = clBlack
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -16
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      Lines.Strings = (
        'Эта простенькая программка предназначена для '
        'того, чтобы напоминать Вам, сколько дней, часов, '
        'минут и секунд осталось до Нового Года (при '
        'этом важно, чтобы системные часы были '
        'настроены как можно точно!). Программа '
        'начинает работать с 1 декабря и работает в '
        'течение месяца. Если добавить её в папку '
        'Автозагрузка, то программа будет запускаться '
        'при старте Windows. Программу можно закрыть '
        'или свернуть на Панели задач. Даже в свёрнутом '
        'состоянии она будет продолжать подсчёт. '
        'Приятной Вам работы!')
      ParentFont = False
      ReadOnly = True
      TabOrder = 0
    end
    object ok: TRzButton
      AccessibleName = 'Закрыть панель'
      Left = 544
      Top = 8
      Width = 41
      Cursor = crHandPoint
      Caption = 'X'
      Default = True
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      TabOrder = 1
      OnClick = okClick
    end
  end
  object Timer: TTimer
    OnTimer = TimerTimer
  end
end
