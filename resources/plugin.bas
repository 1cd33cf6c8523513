Attribute VB_Name = "PictavoPlugin"
' Pictavo runs this module inside the presentation program: BeforeConversion before the
' pictures are exported, AfterConversion after. ThisComponent is the opened presentation.
' This sample writes the file name into the title and as a footer line on every slide.
' Edit it, or put your own plugin.bas into Pictavo's settings folder.

Sub BeforeConversion()
    Dim doc As Object, pages As Object, page As Object, footer As Object
    Dim fileName As String, i As Integer
    Set doc = ThisComponent
    fileName = ConvertFromURL(doc.getURL())
    fileName = Mid(fileName, InStrRev(fileName, "/") + 1)
    doc.getDocumentProperties().Title = fileName

    Set pages = doc.getDrawPages()
    For i = 0 To pages.getCount() - 1
        Set page = pages.getByIndex(i)
        Set footer = doc.createInstance("com.sun.star.drawing.TextShape")
        page.add(footer)
        Dim position As Object, size As Object
        position = CreateUnoStruct("com.sun.star.awt.Point")
        size = CreateUnoStruct("com.sun.star.awt.Size")
        position.X = 500
        position.Y = page.Height - 1100
        size.Width = page.Width - 1000
        size.Height = 700
        footer.setPosition(position)
        footer.setSize(size)
        footer.setString(fileName)
        footer.CharHeight = 12
    Next i
End Sub

Sub AfterConversion()
    ' Nothing to do after the export in this sample.
End Sub
